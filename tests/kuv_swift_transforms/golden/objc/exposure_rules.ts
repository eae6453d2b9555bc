class Plain {}
class Generic<T> { value: T; }
class Child extends Parent {}
@TypeAlias
class Options { size: number = 0; }
@TypeAlias
@Other
class Twice {}
export class Exported {}
export default class Default {}
export { Missing as Renamed };
