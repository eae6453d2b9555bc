(x: number);
