{ public a: 1 }
