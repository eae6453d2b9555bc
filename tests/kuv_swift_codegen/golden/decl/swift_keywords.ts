let default_ = 1;
let protocol = 2;
function init(): void {}
let where = extension + self;
Date.init();
a.protocol.default;
