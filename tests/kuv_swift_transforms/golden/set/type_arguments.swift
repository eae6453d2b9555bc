var a = KUVSet();
var s: KUVSet = a;
var b = KUVSet(xs);
var q: ns.KUVSet<String> = c;
var d = KUVSet();
class KUVSet {
}
f<KUVSet>(a);
