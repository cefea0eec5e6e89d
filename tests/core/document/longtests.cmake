# The discovered tests' names are in document_tests_TESTS.
set(peers PlayThroughPeersTest.TwoClientsInOnePartyFinishTheQuestTradeAndKeepItInTheirSavegames)
list(FIND document_tests_TESTS ${peers} found)
if(found GREATER -1)
  set_tests_properties(${peers} PROPERTIES COST 90)
endif()
