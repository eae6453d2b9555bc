enum Color {
  Red = 1,
  Green,
}
enum Empty {}
const enum E {
  "a" = "x",
}
