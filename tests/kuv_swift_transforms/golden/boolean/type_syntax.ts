interface Flags { on: Boolean; check(v: Boolean): Boolean; [key: string]: Boolean }
type Pick<K extends Boolean = Boolean> = Array<K>;
function f<T extends Boolean>(x: T): Map<string, Boolean> { return m as Map<string, Boolean>; }
