interface Bag { items: Set<string>; }
type Ids = Set<number> | null;
const s = x as Set<number>;
