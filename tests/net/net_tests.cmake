# The scans of the LAN layer broadcast to 255.255.255.255 and to every interface: they run only in a private
# network namespace (lo up, a veth pair), one short entry, skipped with the reason where none can be made.
add_test(NAME lan_scan_in_network_namespace
  COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/run_in_network_namespace.sh $<TARGET_FILE:net_tests> --gtest_filter=LanScanTest.*)
set_tests_properties(lan_scan_in_network_namespace PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 120)
# The lobby's cases that run a LAN game scan the network as the lobby opens: in the namespace as well.
add_test(NAME lan_lobby_in_network_namespace
  COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/run_in_network_namespace.sh $<TARGET_FILE:net_tests>
    --gtest_filter=LanLobbySession*.*)
set_tests_properties(lan_lobby_in_network_namespace PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 300)
