class A {
  abstract static m(): void
  abstract static x: number
}
