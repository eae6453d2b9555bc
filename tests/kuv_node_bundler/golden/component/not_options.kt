import kuv.defineComponent;
val size = 1;
val options = object : KUVJSONObject() {
    var name = "not-a-class"
    var visible = true
};
val default = defineComponent(options);
