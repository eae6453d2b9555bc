function isS(x: any): x is string { return true; }
function as1(x: any): asserts x is string {}
function as2(x: any): asserts x {}
function th(): this is Foo { return true; }
