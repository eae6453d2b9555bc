const f = function (a: number): void {};
const g = function* named(): void {};
const c = class {};
const d = class N<T> extends M {};
