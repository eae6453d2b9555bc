// @ctor
public a = 1)
