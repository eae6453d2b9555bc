function f(a: string, b: number): void {}
function* g(): void {}
@throws
function h(): void {}
@Main
function i(): void {}
