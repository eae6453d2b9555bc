var [a, , b] = c;
var {} = c;
var { a  } = c;
var { a , b =1 , c: d  } = e;
var [a, ...b] = c;
[a, b] = c;
({ a , b  } = c);
