func f<T : Base = Default, U, V>() -> Void {}
class C<T> {
}
