func* g() -> Void {
    yield;
    yield a;
    yield* b;
    yield [
        a
    ];
}
func f() async -> Void {
    await x;
}
import.meta;
func n() -> Void {
    new.target;
}
