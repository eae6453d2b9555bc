(x: number) => x
