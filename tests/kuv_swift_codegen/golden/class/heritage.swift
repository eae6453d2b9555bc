class A {
}
class B : C {
}
class D : E, F {
}
class G : H<NSNumber>, I<String>, J {
}
class K<T> {
}
