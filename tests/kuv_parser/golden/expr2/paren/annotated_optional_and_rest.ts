// @pending types
(x?: number, ...y: string[]) => x
