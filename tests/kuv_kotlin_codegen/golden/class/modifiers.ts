abstract class A extends B { abstract a: Int; override b: Int = 1; readonly c: Int = 2; private d: Int; public e: Int; }
const E = class Named<T> implements I {};
export default class {}
class F { protected static async *g(): AsyncGenerator<Int> {} }
