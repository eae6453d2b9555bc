class A {
  m() { return this }
}
