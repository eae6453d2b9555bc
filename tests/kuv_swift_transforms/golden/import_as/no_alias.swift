import m;
import n;
import o;
import p;
console.log(x, ns, ab);
