(...x?: number) => 1
