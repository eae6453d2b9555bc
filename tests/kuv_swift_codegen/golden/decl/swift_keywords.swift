var default_ = 1;
var `protocol` = 2;
func `init`() -> Void {}
var `where` = `extension` + self;
Date.init();
a.protocol.default;
