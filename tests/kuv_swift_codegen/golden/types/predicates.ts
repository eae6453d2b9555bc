function isS(x: any): x is string {}
function assertS(x: any): asserts x is string {}
function assertX(x: any): asserts x {}
class A {
  isA(): this is A {}
}
