const x = 1;
function f(): void {}
class C {}
