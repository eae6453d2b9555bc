(x: number): string => ""
