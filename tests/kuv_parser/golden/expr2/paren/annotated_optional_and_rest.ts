(x?: number, ...y: string[]) => x
