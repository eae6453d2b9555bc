const a = 1;
function f(): void {}
