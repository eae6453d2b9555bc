export = N
