// Attribute values of every kind, names with and without namespace,
// spreads, and the one space after the name.
x = <A.B x="1" {...p}>t</A.B>;
x = <a b c="d" e={f} g={<h/>} i={<>j</>} xlink:href="u"/>;
x = <a {...p} {...q.r}/>;
x = <a s="it\"s" t="é\\n"/>;
