(public x) => x
