x = object : KUVJSONObject() {
    get x () {
        return 1;
    }
    set x (v){
        y = v;
    }
};
