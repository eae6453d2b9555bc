var x = 1;
console.log(x, " at a.kuv:2");
