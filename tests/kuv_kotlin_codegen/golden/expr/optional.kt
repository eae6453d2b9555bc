f?.invoke(x);
a?.b;
a?.[i];
a?.b.c?.invoke(d, e);
x!!;
x as const;
