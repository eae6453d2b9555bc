// @ctor
public a: number, readonly b: string, private c: number = 1)
