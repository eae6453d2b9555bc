export = x
