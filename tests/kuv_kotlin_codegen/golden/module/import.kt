import p.q.Foo;
import p.q;
import p.q;
import p.q.a;
import p.q.b;
