let c: T extends [infer U extends string] ? U : never;
