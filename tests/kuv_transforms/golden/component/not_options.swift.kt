import kuv.defineComponent;
val size = 1;
 defineComponent(object : KUVJSONObject() {
    var name = "not-a-class"
})
