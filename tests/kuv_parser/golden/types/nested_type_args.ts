let v: Array<Array<number>>;
