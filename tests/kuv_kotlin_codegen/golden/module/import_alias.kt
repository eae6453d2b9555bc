import p.q.Foo as Bar;
import p.q.Foo as oo;
import p.q.a;
import p.q.b as c;
