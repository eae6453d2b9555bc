enum A { X, Y, Z }
enum B { X = 3, Y, Z }
enum C { X = 1, Y = 10, Z }
enum D { X = 1.5, Y }
enum S { X = 'x', Y = 'y' }
enum F { X = f(), Y }
enum Empty {}
function g(): void {
  enum Inner { P, Q }
}
