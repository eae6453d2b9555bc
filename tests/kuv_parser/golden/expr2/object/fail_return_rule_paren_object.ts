x = { m() { return ({}) } }
