f(/* a */ x, /* b */ y);
a + /* c */ b;
x = object : KUVJSONObject() {
    // key
    var a = 1
    /* after */ var b = /* value */ 2
};
x = mutableListOf(
    // first
    1,
    2
);
a./* prop */ b;
var [a, /* b */ b] = d;
