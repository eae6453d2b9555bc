func a() {
    console.log("a");
}
a();
