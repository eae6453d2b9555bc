// @pending types
(x: number): string => ""
