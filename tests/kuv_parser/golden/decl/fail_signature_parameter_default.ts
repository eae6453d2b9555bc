type F = { m(a: number = 1): void };
