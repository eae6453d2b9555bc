/** The target triple the add-on was built for, e.g. "x86_64-unknown-linux-gnu". */
export function getTargetTriple(): string;
