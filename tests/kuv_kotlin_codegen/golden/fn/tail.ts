function over(a: number): void;
function over(a: any): void {}
function none() {}
function tp<const T extends V = W>(a: T, b: number = 1): void {}
